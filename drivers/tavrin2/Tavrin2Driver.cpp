#include "Tavrin2Driver.h"

#include "Tavrin2Device.h"

namespace murmex::tavrin2 {

namespace {

// The function device object the manager owns. The device itself is shared
// with the completions of its transfers, which may outlive this object.
class FunctionDevice : public usb::DeviceObject {
public:
    explicit FunctionDevice(std::shared_ptr<Tavrin2Device> device) : device_(std::move(device)) {}

    // No name of its own: the manager makes one up.
    std::optional<std::string> Name() const override { return std::nullopt; }
    void Dispatch(const std::shared_ptr<usb::IoRequest>& request) override { device_->Dispatch(request); }
    std::vector<std::string> Describe() const override { return device_->Describe(); }

private:
    std::shared_ptr<Tavrin2Device> device_;
};

// Until the bus says otherwise: D0 when working, D3 in every other state.
usb::DeviceCapabilities AlwaysD3() {
    usb::DeviceCapabilities capabilities;
    capabilities.deviceState.fill(usb::DevicePower::D3);
    capabilities.deviceState[static_cast<std::size_t>(usb::SystemPower::Working)] = usb::DevicePower::D0;
    return capabilities;
}

// The bus's answer to a capabilities query.
usb::DeviceCapabilities QueryCapabilities(usb::PhysicalDevice& physical) {
    usb::DeviceCapabilities capabilities = AlwaysD3();
    usb::IoRequest query(usb::IoRequest::Kind::Pnp, {});
    query.pnpMinor = usb::PnpMinor::QueryCapabilities;
    query.capabilities = &capabilities;
    return usb::NtSuccess(physical.PassDown(query)) ? capabilities : AlwaysD3();
}

}  // namespace

std::unique_ptr<usb::DeviceObject> Tavrin2Driver::AddDevice(std::shared_ptr<usb::PhysicalDevice> physical) {
    if (!physical) return nullptr;
    const usb::DeviceCapabilities capabilities = QueryCapabilities(*physical);
    physical->SetInterfaceState(usb::kTavrinInterfaceClass, true);
    return std::make_unique<FunctionDevice>(std::make_shared<Tavrin2Device>(std::move(physical), capabilities));
}

}  // namespace murmex::tavrin2

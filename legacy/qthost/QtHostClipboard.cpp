// The clipboard's wave as audio/wav (or audio/x-wav) data, or as the one
// local WAV file a file manager put there.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "GuiThread.h"
#include "QtHostParts.h"

namespace murmex::legacy::qthost {

namespace {

// The three results of the host record's clipboard calls.
constexpr std::int32_t kDone = 0;
constexpr std::int32_t kNoWave = 1;
constexpr std::int32_t kCannotOpen = -1;

const QString kWaveType = QStringLiteral("audio/wav");
const QString kOlderWaveType = QStringLiteral("audio/x-wav");

// Only a QGuiApplication has a clipboard; a bare QCoreApplication gives null, which the callers
// report as kCannotOpen.
QClipboard* SystemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Takes exactly one URL, and it must be a local file whose detected type inherits audio/wav; files
// too long for a 32-bit length are refused before opening.
std::optional<QByteArray> LocalWaveFile(const QMimeData& mime) {
    const QList<QUrl> urls = mime.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (!QMimeDatabase().mimeTypeForFile(path).inherits(kWaveType)) return std::nullopt;
    QFile file(path);
    if (file.size() > std::numeric_limits<std::uint32_t>::max() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> WaveOf(const QMimeData& mime) {
    // audio/wav wins over audio/x-wav; the bytes are returned as they are, without checking that
    // they form a RIFF image.
    for (const QString& type : {kWaveType, kOlderWaveType}) {
        if (mime.hasFormat(type)) return mime.data(type);
    }
    // File URLs are consulted only when neither wave format is present.
    if (mime.hasUrls()) return LocalWaveFile(mime);
    return std::nullopt;
}

}  // namespace

std::int32_t PutClipboardWave(void*, VexWindow, const std::uint8_t* image, std::uint32_t length) {
    std::int32_t result = kCannotOpen;
    // When OnGuiThread finds no application, the lambda never runs and the result stays
    // kCannotOpen.
    OnGuiThread([&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return;
        auto* mime = new QMimeData;
        mime->setData(kWaveType, QByteArray(reinterpret_cast<const char*>(image), static_cast<qsizetype>(length)));
        // The clipboard takes ownership of the QMimeData, so it is not deleted here.
        clipboard->setMimeData(mime);
        result = kDone;
    });
    return result;
}

std::int32_t GetClipboardWave(void*, VexWindow, std::uint8_t** image, std::uint32_t* length) {
    std::int32_t result = kCannotOpen;
    OnGuiThread([&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return;
        const QMimeData* mime = clipboard->mimeData();
        const auto wave = mime ? WaveOf(*mime) : std::nullopt;
        // A clipboard with no data, or a wave longer than 32 bits can count, both answer kNoWave.
        if (!wave || wave->size() > std::numeric_limits<std::uint32_t>::max()) {
            result = kNoWave;
            return;
        }
        // The library gives the copy back through FreeClipboardWave; no
        // copy (no memory) tells it the wave cannot be had.
        auto* copy = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(wave->size(), 1)));
        // Asking for at least one byte makes an empty wave still get a non-null pointer, so a null
        // copy can only mean no memory.
        if (copy) std::memcpy(copy, wave->constData(), static_cast<std::size_t>(wave->size()));
        *image = copy;
        *length = static_cast<std::uint32_t>(wave->size());
        result = kDone;
    });
    return result;
}

// Frees what GetClipboardWave took with malloc; a null image is allowed.
void FreeClipboardWave(void*, std::uint8_t* image) { std::free(image); }

std::int32_t ListClipboardFormats(void*, VexWindow, void (*each)(void*, std::uint32_t, const char*),
                                  void* eachContext) {
    std::int32_t result = kCannotOpen;
    OnGuiThread([&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return;
        const QMimeData* mime = clipboard->mimeData();
        const QStringList formats = mime ? mime->formats() : QStringList();
        std::uint32_t number = 0;
        // Formats are numbered from 1 in the order Qt lists them; the name lives only until the
        // callback returns.
        for (const QString& format : formats) each(eachContext, ++number, format.toUtf8().constData());
        // No data on the clipboard gives 0, not -1.
        result = static_cast<std::int32_t>(formats.size());
    });
    return result;
}

}  // namespace murmex::legacy::qthost

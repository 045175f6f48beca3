# Which USB ids are bridges. The list is built into the programs (used when
# the MURMEX_BRIDGE_IDS environment variable is unset) and written into the
# udev rule that `cmake --install` puts into MURMEX_UDEV_RULES_DIR
# (DESTDIR honoured).
set(MURMEX_BRIDGE_IDS "1209:0001,1209:0002" CACHE STRING
    "USB ids of real bridges, VVVV:PPPP,... (hexadecimal): the built-in list and the udev rule's")
set(MURMEX_UDEV_RULES_DIR "/etc/udev/rules.d" CACHE PATH "Where the bridges' udev rule is installed")

include(${CMAKE_CURRENT_LIST_DIR}/UdevRule.cmake)
set(MURMEX_UDEV_RULE ${CMAKE_BINARY_DIR}/udev/70-murmex-bridge.rules)
murmex_write_udev_rule("${MURMEX_BRIDGE_IDS}" ${MURMEX_UDEV_RULE})
install(FILES ${MURMEX_UDEV_RULE} DESTINATION ${MURMEX_UDEV_RULES_DIR} COMPONENT udev)

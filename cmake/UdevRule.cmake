# The udev rule that lets the user at the seat open real bridges: a line per
# bridge id, tagged "uaccess", which 73-seat-late.rules turns into an access
# grant for whoever is logged in at the seat; hence the rule's number, 70.

# Writes the rule for `ids` ("VVVV:PPPP,...", hexadecimal) into `file`. An
# entry that is not two four-digit hexadecimal numbers stops the configure
# step with its name.
function(murmex_write_udev_rule ids file)
  string(REPLACE "," ";" entries "${ids}")
  set(lines "")
  foreach(entry IN LISTS entries)
    string(STRIP "${entry}" entry)
    string(TOLOWER "${entry}" id)
    if(NOT id MATCHES "^([0-9a-f][0-9a-f][0-9a-f][0-9a-f]):([0-9a-f][0-9a-f][0-9a-f][0-9a-f])$")
      message(FATAL_ERROR "MURMEX_BRIDGE_IDS: '${entry}' is not VVVV:PPPP (four hexadecimal digits each)")
    endif()
    string(APPEND lines "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${CMAKE_MATCH_1}\", "
                        "ATTR{idProduct}==\"${CMAKE_MATCH_2}\", TAG+=\"uaccess\"\n")
  endforeach()
  if(lines STREQUAL "")
    message(FATAL_ERROR "MURMEX_BRIDGE_IDS lists no bridge")
  endif()
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../packaging/udev/70-murmex-bridge.rules.in template)
  string(CONFIGURE "${template}" rule @ONLY)
  file(WRITE ${file} "${rule}")
endfunction()

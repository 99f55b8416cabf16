# Installs the build into a fresh prefix and checks that every file lands in its standard place.
# Arguments: -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DICON_SIZES=256;128;...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/shutterhoard
    bin/shutterhoard-cli
    share/doc/shutterhoard/copyright
    share/man/man1/shutterhoard.1
    share/man/man1/shutterhoard-cli.1
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "install tree as expected: ${PREFIX}")

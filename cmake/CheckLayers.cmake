# Fails the build when a file includes a floor above its own. The app's
# services (src/app) include only the base, the platform interfaces, the view
# kit, the AppKit side and each other; the shared controls (src/controls) may
# also include the services. Only the composition root (src/shell, main.cpp)
# includes the shell, and only it and the settings window include the window.
# Run as `cmake -DROOT=<source dir> -P CheckLayers.cmake`.

cmake_minimum_required(VERSION 3.25)

function(check_folder folder allowed)
    file(GLOB_RECURSE files "${ROOT}/src/${folder}/*.h" "${ROOT}/src/${folder}/*.cpp")
    foreach(file ${files})
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line ${lines})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" included "${line}")
            if(NOT included IN_LIST allowed)
                file(RELATIVE_PATH shown "${ROOT}" "${file}")
                message(SEND_ERROR "${shown} includes \"${included}/\", a floor above src/${folder}/")
            endif()
        endforeach()
    endforeach()
endfunction()

set(below base platform ui appkit)
check_folder(app "${below};app")
check_folder(controls "${below};app;controls")

# Every other folder: the shell and the settings window are off limits.
file(GLOB folders RELATIVE "${ROOT}/src" "${ROOT}/src/*")
foreach(folder ${folders})
    if(NOT IS_DIRECTORY "${ROOT}/src/${folder}" OR folder MATCHES "^(app|controls|shell|settings|host)$")
        continue()
    endif()
    file(GLOB_RECURSE files "${ROOT}/src/${folder}/*.h" "${ROOT}/src/${folder}/*.cpp")
    foreach(file ${files})
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(shell|settings)/")
        if(lines)
            file(RELATIVE_PATH shown "${ROOT}" "${file}")
            message(SEND_ERROR "${shown} includes the shell or the settings window, which sit above every subsystem")
        endif()
    endforeach()
endforeach()

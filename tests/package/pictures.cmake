# Runs each example of the examples project (sources in SOURCES) built by check.cmake (in
# EXAMPLES) for a few
# frames in the folder of the demo's content (DATA), has it save its last frame, and checks
# pixels of that picture as imgdump (IMGDUMP) loads it: each check is an example, a point (x
# right, y down from the top left) and the colour expected there, within 48 of each channel.
# The pictures stay in WORK for a look.
cmake_policy(VERSION 3.25)
set(checks
    # The cleared frame.
    "mainloop 160 120 1a1a33"
    # Red, green and blue corners over the clear colour, mixed in the middle.
    "triangle 5 5 1a1a33" "triangle 45 195 ed2024" "triangle 275 195 1fee24" "triangle 160 40 2424ea"
    "triangle 160 140 63646a"
    # The panel, and white strokes of "Hello, text" and of the frame counter.
    "text 5 5 1a1a33" "text 20 200 283c9f" "text 36 55 fefefe" "text 36 135 fefefe"
    # scene00's golden ball in the middle, lit; the dark sky in the corner.
    "scene 5 5 0d0817" "scene 160 85 fdc251"
    # The flower's yellow heart.
    "gltf 5 5 0d0817" "gltf 160 92 f7d231"
    # The frames of the level and beat bars and their always-lit start.
    "music 200 80 3c3c50" "music 21 80 50c778" "music 21 160 ef9f28"
    # The bar as wide as the slider's 0.6 of 280 pixels, not wider; the window's client area.
    "gui 100 170 ef9f28" "gui 250 170 1a1a33" "gui 100 60 33334c"
    # The Tracker's title bar and its cells.
    "sync 50 20 dae1ea" "sync 300 200 eeeeee")

file(MAKE_DIRECTORY "${WORK}")
set(ran "")
foreach(check IN LISTS checks)
    separate_arguments(words UNIX_COMMAND "${check}")
    list(GET words 0 example)
    list(GET words 1 x)
    list(GET words 2 y)
    list(GET words 3 expected)
    set(picture "${WORK}/${example}.png")
    if(NOT example IN_LIST ran)
        list(APPEND ran ${example})
        file(REMOVE "${picture}")
        execute_process(COMMAND "${EXAMPLES}/${example}" 30 "${picture}" WORKING_DIRECTORY "${DATA}"
                        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "the example ${example} failed (${result}):\n${out}${err}")
        endif()
        execute_process(COMMAND "${IMGDUMP}" "${picture}" RESULT_VARIABLE result OUTPUT_VARIABLE dump
                        ERROR_VARIABLE err)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "the picture of ${example} does not load:\n${err}")
        endif()
        string(REPLACE "\n" ";" rows "${dump}")
    endif()
    # The first line is the size; rows follow from the top, eight hex digits per pixel.
    math(EXPR line "${y} + 1")
    math(EXPR at "${x} * 8")
    list(GET rows ${line} row)
    string(SUBSTRING "${row}" ${at} 6 actual)
    foreach(channel 0 2 4)
        string(SUBSTRING "${actual}" ${channel} 2 a)
        string(SUBSTRING "${expected}" ${channel} 2 e)
        math(EXPR difference "0x${a} - 0x${e}")
        if(difference GREATER 48 OR difference LESS -48)
            message(FATAL_ERROR "${example}: the pixel at (${x}, ${y}) is ${actual}, expected ${expected} "
                                "(the picture is ${picture})")
        endif()
    endforeach()
endforeach()

# Every example has its checks.
file(GLOB sources "${SOURCES}/*/main.cpp")
foreach(source IN LISTS sources)
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(example "${folder}" NAME)
    if(NOT example IN_LIST ran)
        message(FATAL_ERROR "the example ${example} has no picture check")
    endif()
endforeach()

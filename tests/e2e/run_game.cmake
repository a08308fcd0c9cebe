# Runs skarngame -nomovie once, headless, and checks its log and exit code.
#   GAME    the program
#   DATA    the data folder to copy (one the data builder made)
#   WORK    the test's folder, made afresh: data/ is the working directory, home/ the user's folders
#   SCRIPT  the scripted input (COMPAT_SCRIPTED_INPUT)
#   ARGS    the program's arguments, separated by '|'; -nomovie when not given
#   EXPECT  further log texts that must appear, separated by '|'
#   ABSENT  log texts that must not appear, separated by '|'
#   SURFACE the window size the log must report; 800x600 when not given
#   FILES   texts that files below data/ must hold, as <file>=<text>, separated by '|'
#   NOSAVE  set when the run never reaches the menu, which saves on its first start
foreach(var GAME DATA WORK SCRIPT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_game.cmake needs -D${var}=...")
  endif()
endforeach()

if(NOT DEFINED ARGS OR ARGS STREQUAL "")
  set(ARGS -nomovie)
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "|" ";" EXPECT "${EXPECT}")
string(REPLACE "|" ";" ABSENT "${ABSENT}")
string(REPLACE "|" ";" FILES "${FILES}")
if(NOT DEFINED SURFACE OR SURFACE STREQUAL "")
  set(SURFACE 800x600)
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data" "${WORK}/home")

if(NOT EXISTS "${DATA}/config")
  message(FATAL_ERROR "no data set in ${DATA}: build the data builder's targets first")
endif()
file(COPY "${DATA}/" DESTINATION "${WORK}/data")
message(STATUS "data: a copy of ${DATA}")

set(ENV{HOME} "${WORK}/home")
set(ENV{XDG_DATA_HOME} "${WORK}/home/.local/share")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{SDL_JOYSTICK_HIDAPI} 0)
set(ENV{COMPAT_FORCE_FOREGROUND} 1)
set(ENV{COMPAT_NO_MESSAGEBOX} 1)
set(ENV{COMPAT_SCRIPTED_INPUT} "${SCRIPT}")
set(ENV{SKARN_FIXED_FRAME_MS} 20)

execute_process(
  COMMAND "${GAME}" ${ARGS}
  WORKING_DIRECTORY "${WORK}/data"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 600)
file(WRITE "${WORK}/stdout.txt" "${out}")
file(WRITE "${WORK}/stderr.txt" "${err}")

set(failures "")
macro(expect what)
  string(FIND "${out}" "${what}" at)
  if(at EQUAL -1)
    string(APPEND failures "  missing from the log: ${what}\n")
  endif()
endmacro()
macro(expect_count what count)
  string(REGEX MATCHALL "${what}" found "${out}")
  list(LENGTH found n)
  if(NOT n EQUAL ${count})
    string(APPEND failures "  ${what}: ${n} times, wanted ${count}\n")
  endif()
endmacro()

if(NOT rc STREQUAL "0")
  string(APPEND failures "  exit code ${rc}, wanted 0\n")
endif()
expect("Game Build   : Test, ")
expect("Engine Build : ")
expect("User         : ")
expect("SurfaceCreate: ${SURFACE}")
expect("SurfaceInit: Implicit")
expect("Set System Folder to ''")
expect("Releasing D3D")
expect_count("MEMORY LOG OUT" 1)
expect_count("Game World Not Cleared" 0)
# The built data set holds every texture and model its files name.
expect_count("Missing Texture" 0)
expect_count("Failed to load vehicle" 0)
foreach(text IN LISTS EXPECT)
  expect("${text}")
endforeach()
foreach(text IN LISTS ABSENT)
  string(FIND "${out}" "${text}" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "  in the log, and should not be: ${text}\n")
  endif()
endforeach()
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${entry}" ${at} -1 text)
  set(content "")
  if(EXISTS "${WORK}/data/${name}")
    file(READ "${WORK}/data/${name}" content)
  endif()
  string(FIND "${content}" "${text}" found)
  if(found EQUAL -1)
    string(APPEND failures "  ${name} does not hold: ${text}\n")
  endif()
endforeach()
# The menu's first start saves, into the documents folder of the test's own home.
if(NOT NOSAVE AND NOT EXISTS "${WORK}/home/.local/share/Brindle/Skarn Frenzy/Skarn Frenzy")
  string(APPEND failures "  no save file below ${WORK}/home\n")
endif()

if(failures)
  message(FATAL_ERROR "skarngame ${ARGS} in ${WORK}/data:\n${failures}log: ${WORK}/stdout.txt\nstderr:\n${err}")
endif()
message(STATUS "skarngame started, ran and quit with exit code 0")

# cmake -DSOURCE_DIR=<tree> -P CheckCatchAll.cmake
# A failure is caught by the one trap (src/foundation/FailureTrap.h): a
# `catch (...)` anywhere else in src/ or apps/ is a second trap or a clean-up
# a scope guard should do. Lists every offending line, then fails.
cmake_minimum_required(VERSION 3.25)
set(trap src/foundation/FailureTrap.h src/foundation/FailureTrap.cpp)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
     ${SOURCE_DIR}/apps/*.cpp ${SOURCE_DIR}/apps/*.h)
set(faults 0)
foreach(file ${files})
  if(file IN_LIST trap)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} catches REGEX "catch[ \t]*\\([ \t]*\\.\\.\\.[ \t]*\\)")
  foreach(line ${catches})
    string(STRIP "${line}" line)
    message("${file}: ${line}: catch through Trap or CatchFailure, or clean up with a scope guard")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} catch (...) outside the failure trap (CONTRIBUTING.md, One way to do a thing)")
endif()
message("catch (...): only the failure trap's own")

# One static library per subsystem folder. Sources are picked up by glob so
# that adding a file to a subsystem needs no edit here.
#   vistrand_subsystem(name [USES subsystem...] [LIBS external...])
# USES names the subsystems whose headers it includes, each one below it in
# VISTRAND_LAYERS (src/CMakeLists.txt); they are linked, never optionally.
# The layering check (tests/layering) holds every include to these lists.
function(vistrand_subsystem name)
  cmake_parse_arguments(ARG "" "" "USES;LIBS" ${ARGN})
  list(FIND VISTRAND_LAYERS ${name} own_layer)
  if(own_layer LESS 0)
    message(FATAL_ERROR "subsystem ${name} is not in VISTRAND_LAYERS (src/CMakeLists.txt)")
  endif()
  set(links)
  foreach(used ${ARG_USES})
    list(FIND VISTRAND_LAYERS ${used} used_layer)
    if(used_layer LESS 0 OR used_layer GREATER_EQUAL own_layer)
      message(FATAL_ERROR "subsystem ${name} may use only the subsystems below it in VISTRAND_LAYERS, not ${used}")
    endif()
    list(APPEND links vistrand_${used})
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(vistrand_${name} STATIC ${sources})
  target_include_directories(vistrand_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
                                                     ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(vistrand_${name} PUBLIC ${links} ${ARG_LIBS})
  string(REPLACE ";" "," used "${ARG_USES}")
  set_property(GLOBAL APPEND PROPERTY VISTRAND_SUBSYSTEM_USES "${name}:${used}")
endfunction()

# One GoogleTest executable per test folder; every *_test.cpp in it is part of it.
function(vistrand_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} vistrand_testsupport GTest::gtest)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Build and test speed of the sanitizer build (the test command's build). Kept apart from
# the target definitions: nothing here changes what is compiled, only how.

# Unity builds: the sources of a target are compiled a few at a time in one translation unit,
# so the headers they share (the JSON library, GoogleTest, the engine's) are instantiated and
# compiled into code once per batch instead of once per file. Off by default: an edited file
# recompiles its whole batch. The test command turns it on.
option(HOIST_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(HOIST_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# Sources named here are compiled on their own: they use a file-local name that another source
# of the same target uses too (which one batch cannot hold twice), or open a namespace for the
# rest of their file. Listed by file name, so that moving a folder keeps them listed. A new
# clash shows as "redefinition of" in a Unity/unity_N_cxx.cxx object: add the later file here.
set(HOIST_UNITY_ALONE
  # game
  runner.cpp validate_command.cpp home_panel.cpp game_manager_judge.cpp scene_rules.cpp game_data.cpp
  skin_panel.cpp main_panel.cpp over_panel.cpp special_multi_coin.cpp
  # engine
  ui_draw.cpp publisher_sdk.cpp rope_solver.cpp scene_file.cpp tween.cpp physics.cpp
  # tests
  validate_meta_test.cpp validate_test.cpp claw_machine_test.cpp home_scene_test.cpp haptics_test.cpp rope_test.cpp
  tween_test.cpp gm_panel_test.cpp characters_test.cpp skin_shop_test.cpp ani_collection_test.cpp
  special_multi_coin_test.cpp ui_draw_test.cpp window_test.cpp)
if(HOIST_UNITY)
  foreach(target hoist_platform hoist_game hoist_tests hoist_window_tests hoist_fuzz_regress)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HOIST_UNITY_BATCH})
      # g++ takes a source included into a batch for a header, and warns that a type of it uses
      # a type of the file's own (anonymous) namespace, which is only true of real headers.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
      endif()
      get_target_property(sources ${target} SOURCES)
      foreach(source ${sources})
        get_filename_component(name ${source} NAME)
        if(name IN_LIST HOIST_UNITY_ALONE)
          set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
  endforeach()
endif()

# The state walk (platform/engine/state_hash.cpp) runs after every frame of every replay, over some
# thousand objects: optimised even in a debug build, where it would otherwise take more time
# than the frames it looks at. Compiled on its own (no batch, no precompiled headers, which
# are made for the build's own flags).
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/engine/state_hash.cpp PROPERTIES
    COMPILE_OPTIONS -O2 SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endif()

# Position-dependent executables in the sanitizer build. Every sanitizer check carries a
# record with pointers in it; a position-independent test program has millions of them to
# relocate, and every test is a process of its own, so each test (and each run of the game a
# test starts) would spend a third of a second just starting. Linked at a fixed address, the
# records are ready in the file and only the pages a test touches are read.
if(HOIST_SANITIZE)
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  foreach(target hoist_platform hoist_game hoist hoist_tests hoist_window_tests hoist_fuzz_regress)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    endif()
  endforeach()
endif()

# The gold linker (binutils, so there wherever the compiler is): the test programs are some
# hundreds of megabytes of sanitizer code, which it links in half the time of the default one.
option(HOIST_GOLD "Link with gold when it is there" ON)
if(HOIST_GOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold HOIST_HAVE_GOLD)
  if(HOIST_HAVE_GOLD)
    foreach(target hoist hoist_tests hoist_window_tests hoist_fuzz_regress hoist_bench)
      if(TARGET ${target})
        target_link_options(${target} PRIVATE -fuse-ld=gold)
      endif()
    endforeach()
  endif()
endif()

# Test order. A fresh build has no timings of earlier runs, so ctest would start the tests in
# the order they were found: the replays and the view check (the longest) near the end, and
# after them the window tests, which hold one lock and run one at a time while the other
# cores idle. Costs given here start those first; once ctest has timings of its own, they rule.
if(HOIST_TESTS)
  set(costs ${CMAKE_BINARY_DIR}/hoist_test_costs.cmake)
  file(WRITE ${costs} [=[
foreach(test IN LISTS hoist_window_tests_TESTS)
  set_tests_properties("${test}" PROPERTIES COST 1000)
endforeach()
foreach(test IN LISTS hoist_tests_TESTS)
  if(test MATCHES "^(Replays/|EveryLevel/)")
    set_tests_properties("${test}" PROPERTIES COST 100)
  endif()
endforeach()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${costs})
endif()

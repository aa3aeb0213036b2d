# The program `lensworks-engine` (app/main.cpp) on the application's
# libraries, and the test that starts it offscreen.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/app/main.cpp)
  return()
endif()
add_executable(lensworks-engine ${PROJECT_SOURCE_DIR}/app/main.cpp)
lw_link_whole(lensworks-engine PRIVATE ${lw_app_below})
lw_apply_options(lensworks-engine)

if(LW_TESTS)
  add_executable(app_engine_tests ${PROJECT_SOURCE_DIR}/app/tests/engine_test.cpp
    ${PROJECT_SOURCE_DIR}/app/tests/engine_flows_test.cpp)
  target_link_libraries(app_engine_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(app_engine_tests PRIVATE
    LW_ENGINE_PROGRAM="$<TARGET_FILE:lensworks-engine>")
  add_dependencies(app_engine_tests lensworks-engine)
  lw_apply_options(app_engine_tests)
  # In shards as the folders' programs: each case starts the program, on a
  # private bus and in folders of its own.
  foreach(shard RANGE 0 ${LW_TEST_SHARDS_LAST})
    add_test(NAME app/engine/${shard} COMMAND app_engine_tests)
    set_tests_properties(app/engine/${shard} PROPERTIES LABELS app_engine
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${LW_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    lw_app_test_properties(app/engine/${shard})
  endforeach()
endif()

# The automation tests' client: it owns objects and hears events.
if(LW_TESTS AND TARGET app_automation_tests)
  add_executable(automation_sink ${PROJECT_SOURCE_DIR}/app/automation/tests/sink/automation_sink.cpp)
  lw_link_whole(automation_sink PRIVATE lw_app_afx)
  lw_apply_options(automation_sink)
  target_compile_definitions(app_automation_tests PRIVATE
    LW_ENGINE_PROGRAM="$<TARGET_FILE:lensworks-engine>"
    LW_SINK_PROGRAM="$<TARGET_FILE:automation_sink>")
  add_dependencies(app_automation_tests lensworks-engine automation_sink)
endif()

# The shell's, the controls', the panels', the effect dialogs' and the animation player's tests see the library's headers and Qt's in one
# unity batch: Qt's keyword macros (slots, signals) must not rename library members.
foreach(target app_shell_tests app_controls_tests app_panels_tests app_effect_dialogs_tests
    app_animation_tests app_lens_dialogs_tests app_automation_tests app_libraries_tests)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  endif()
endforeach()

# The picture view's plug-in commands load a test module of their own from
# a plug-ins folder the tests make.
if(TARGET app_shell_tests AND COMMAND lw_test_plug_in)
  lw_test_plug_in(lw_test_shell_plug_in shell ${PROJECT_SOURCE_DIR}/app/shell/tests/plug_ins/test_shell_plug_in.c)
  add_dependencies(app_shell_tests lw_test_shell_plug_in)
  target_compile_definitions(app_shell_tests PRIVATE
    LW_TEST_SHELL_PLUG_IN="$<TARGET_FILE:lw_test_shell_plug_in>")
endif()

# Layer III tests. The unit tests build the layer III stages from their sources (they are
# internal to the plug-in); the stream tests load the plug-in as the engine does.
set(ze_l3_dir ${CMAKE_SOURCE_DIR}/Sources/Quorix)
ze_add_test(Layer3UnitTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Layer3UnitTests.cpp
          ${ze_l3_dir}/mpgdec3core.cpp ${ze_l3_dir}/mpgdec3hyb.cpp ${ze_l3_dir}/mpgdec3tab.cpp
  LABELS quorix SANITIZE)
target_include_directories(Layer3UnitTests PRIVATE ${CMAKE_SOURCE_DIR}/Sources)

ze_add_test(Layer3StreamTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Layer3StreamTests.cpp
  LIBS QuorixObjects QuorixTestSupport mpg123 LABELS quorix SANITIZE)

# Layer III tests. The unit tests take the layer III stages from the plug-in's objects (they are
# internal to it); the stream tests load the plug-in as the engine does.
ze_add_test(Layer3UnitTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Layer3UnitTests.cpp
  LIBS QuorixObjects LABELS quorix SANITIZE)
target_include_directories(Layer3UnitTests PRIVATE ${CMAKE_SOURCE_DIR}/Sources)

ze_add_test(Layer3StreamTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Layer3StreamTests.cpp
  LIBS QuorixObjects QuorixTestSupport mpg123 LABELS quorix SANITIZE)

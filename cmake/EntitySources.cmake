# Entity sources in the build: ze_entity_sources() runs Morphel over ".es" files at build time
# and compiles what it writes into a target.
#
# ze_entity_sources(<target> [BASE_DIR <dir>] [OPTIONS <morphel options...>] SOURCES <files...>
#                   [STATE_EVENTS [EVENTS_FROM <targets...>]])
#   Each source's outputs (<base>.cpp, <base>.h, <base>_tables.h) go to the build tree under
#   <binary dir>/<target>.es/, named by the source's path relative to BASE_DIR (default: the
#   current source directory), so "Entities/Player.es" gives "Entities/Player.h" as the
#   generated code includes it. That directory is added to the target's include path. Morphel
#   rewrites a header only when its content changed, so a source edit rebuilds only what it
#   touches. Entity sources are LF-only: a carriage return is a scanner error.
#   STATE_EVENTS: the target also gets the table of its states that take one event
#   (Engine/Entities/StateEvents.h), made from what Morphel wrote; the events its classes use are
#   looked up in its own headers and in those of the EVENTS_FROM targets (made by this function).

set(ze_make_state_events ${CMAKE_CURRENT_LIST_DIR}/../Scripts/make-state-events.py)

function(ze_entity_sources target)
  cmake_parse_arguments(ES "STATE_EVENTS" "BASE_DIR" "OPTIONS;SOURCES;EVENTS_FROM" ${ARGN})
  if(NOT ES_BASE_DIR)
    set(ES_BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(base_dir ${ES_BASE_DIR} ABSOLUTE)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.es)

  set(generated)
  set(bases)
  set(headers)
  foreach(source ${ES_SOURCES})
    get_filename_component(source_abs ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${base_dir} ${source_abs})
    string(REGEX REPLACE "\\.es$" "" rel_base ${rel})
    get_filename_component(rel_dir ${rel} DIRECTORY)
    set(outputs ${gen_dir}/${rel_base}.cpp ${gen_dir}/${rel_base}.h ${gen_dir}/${rel_base}_tables.h)
    # Morphel writes beside its input: a link in the build tree keeps the outputs there, while
    # the line directives name the real source (Morphel resolves the link).
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}/${rel_dir}
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${source_abs} ${gen_dir}/${rel}
      COMMAND $<TARGET_FILE:Morphel> ${rel} ${ES_OPTIONS}
      WORKING_DIRECTORY ${gen_dir}
      DEPENDS ${source_abs} Morphel
      COMMENT "Translating entity source ${rel}"
      VERBATIM)
    list(APPEND generated ${outputs})
    list(APPEND bases ${gen_dir}/${rel_base})
    list(APPEND headers ${gen_dir}/${rel_base}.h)
    # An autocall leaves its target ("STATE_..., TRUE") behind as a statement without effect,
    # where the other waiting statements set their timer.
    set_source_files_properties(${gen_dir}/${rel_base}.cpp PROPERTIES COMPILE_OPTIONS -Wno-unused-value)
  endforeach()

  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PUBLIC ${gen_dir})
  set_property(GLOBAL PROPERTY ZE_ENTITY_HEADERS_${target} ${headers})

  if(ES_STATE_EVENTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(event_headers)
    foreach(library ${ES_EVENTS_FROM})
      get_property(library_headers GLOBAL PROPERTY ZE_ENTITY_HEADERS_${library})
      list(APPEND event_headers ${library_headers})
    endforeach()
    list(APPEND event_headers ${headers})
    set(table ${gen_dir}/${target}StateEvents.cpp)
    add_custom_command(
      OUTPUT ${table}
      COMMAND ${Python3_EXECUTABLE} ${ze_make_state_events} ${table} ${target} --classes ${bases}
              --events ${event_headers}
      DEPENDS ${generated} ${event_headers} ${ze_make_state_events}
      COMMENT "Listing the states of ${target} that take one event"
      VERBATIM)
    target_sources(${target} PRIVATE ${table})
  endif()
endfunction()

# Writes the class files of an entity library: one <CLASSES>/<Name>.ecl for every class record
# C<Name>_DLLClass the library exports, naming the package PACKAGE, and removes the class files
# of classes it no longer has. A file whose text is unchanged is left alone.
#
#   cmake -DNM=<nm> -DLIBRARY=<lib.so> -DPACKAGE=Bin\\Name.dll -DCLASSES=<dir> -P ClassFiles.cmake

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot list the symbols of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[ \t]C[A-Za-z0-9_]*_DLLClass\n" records "${symbols}")

file(MAKE_DIRECTORY ${CLASSES})
set(written)
foreach(record ${records})
  string(REGEX REPLACE "^[ \t]C([A-Za-z0-9_]*)_DLLClass\n$" "\\1" name "${record}")
  set(file ${CLASSES}/${name}.ecl)
  set(text "Package: TFNM ${PACKAGE}\nClass: C${name}\n")
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
  list(APPEND written ${file})
endforeach()

file(GLOB present ${CLASSES}/*.ecl)
foreach(file ${present})
  if(NOT file IN_LIST written)
    file(REMOVE ${file})
  endif()
endforeach()

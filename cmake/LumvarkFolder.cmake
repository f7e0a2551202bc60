# A folder under src/ as one QML module: every .h/.cpp and .qml beside this file joins it,
# so adding a class or a view needs no edit here.
macro(lv_folder_module name uri)
  file(GLOB _lv_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB _lv_qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/*.js)
  lv_module(NAME ${name} URI ${uri} SOURCES ${_lv_sources} QML ${_lv_qml} ${ARGN})
endmacro()

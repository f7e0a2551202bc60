# lv_module(NAME <Folder> URI <Lumvark.X> SOURCES ... QML ... RESOURCES ... DEPENDS ...)
# One QML module per folder under src/, a static library linked into lumvark_core.
# Its plugin is imported in corelib.cpp so every test and the app get all modules.
# DEPENDS names the Lumvark modules its views import or its C++ types refer to; QtQuick is
# always one, so the tools resolve QColor, QQuickItem and the models our types derive from.
function(lv_module)
  cmake_parse_arguments(M "" "NAME;URI" "SOURCES;QML;RESOURCES;LIBS;DEPENDS" ${ARGN})
  set(target lumvark_${M_NAME})
  string(REPLACE "." "/" M_URI_PATH ${M_URI})
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${M_URI_PATH}
    SOURCES ${M_SOURCES}
    QML_FILES ${M_QML}
    RESOURCES ${M_RESOURCES}
    DEPENDENCIES QtQuick QtQml.Models ${M_DEPENDS}
  )
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Svg
    QCoro6::Core QCoro6::Network QCoro6::Qml ${M_LIBS})
  target_link_libraries(lumvark_core PUBLIC ${target} ${target}plugin)
  string(REPLACE "." "_" plugin_class ${M_URI})
  set_property(GLOBAL APPEND PROPERTY LV_QML_PLUGINS "${plugin_class}Plugin")
endfunction()

# Writes the list of static QML plugins that lumvark_core must import.
function(lv_write_plugin_imports out)
  get_property(plugins GLOBAL PROPERTY LV_QML_PLUGINS)
  set(text "// Generated: imports every static QML module of the app.\n#include <QtQml/qqmlextensionplugin.h>\n")
  foreach(p ${plugins})
    string(APPEND text "Q_IMPORT_QML_PLUGIN(${p})\n")
  endforeach()
  string(APPEND text "namespace lumvark { void importModules() {} }\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
endfunction()

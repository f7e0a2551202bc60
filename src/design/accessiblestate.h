#pragma once

// Qt Quick 6.4 never tells assistive tools that an item is disabled: a control inside a
// disabled form still reads "enabled" over AT-SPI although it takes no input. install()
// adds a factory whose items report `disabled` whenever the item is not enabled.
namespace AccessibleState {
void install();
}

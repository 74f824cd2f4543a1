// component_table.h -- the component library's table of components.
//
// The library's assembly is the one place that knows every component: the
// runtime below it registers whatever creators it is given, and the
// components know only the runtime.
#ifndef KORVO_LIBRARY_COMPONENT_TABLE_H
#define KORVO_LIBRARY_COMPONENT_TABLE_H

namespace korvo {

// Registers every component of the library, in table order, once; runs at
// load time from the library's static initialization (and from test
// fixtures that host the library's components in the test process).
void RegisterLibraryComponents();

}  // namespace korvo

#endif

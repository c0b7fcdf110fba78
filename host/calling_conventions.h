#pragma once
// Calling conventions across the host boundary, fixed here and nowhere else. A host built
// with other conventions is one change in this file.

// Host services (free functions exported by LODMAR by ordinal).
#define HOST_SERVICE_CALL __attribute__((__cdecl__))
// Host member functions: the WDialogBase constructor, destructor and inherited operations;
// the object comes first and travels in ECX.
#define HOST_MEMBER_CALL __attribute__((__thiscall__))

// What the host calls in the plug-in: the four exports, the menu command, the record hook,
// the event hook and the callback the host hands over at registration.
#define PLUGIN_ENTRY_CALL __attribute__((__cdecl__))
// The report object's own operations in its table (destructor, dialog handlers).
#define PLUGIN_MEMBER_CALL __attribute__((__thiscall__))

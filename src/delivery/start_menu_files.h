// The program menu as a tree of smart-link files, for a desktop that reads menus from folders.
#ifndef TAVOBJ_DELIVERY_START_MENU_FILES_H_
#define TAVOBJ_DELIVERY_START_MENU_FILES_H_

class CNodeObj;
class CString;

namespace delivery {

// True for the names of the groups that are the user's own and are not delivered, with everything
// in them: "Desktop" and "Personal" (the module's strings), in any letter case.
bool IsUndeliveredName(const CString& name);

// Writes a smart-link file (".qsl" with `shared` non-zero, else ".qpl") for every item that
// PopulateStartMenu delivers from `node` (a configuration, group or item): the items of a group go
// into `folder`\<group name>, nested as the groups are; groups that are not delivered (hidden,
// Desktop, Personal) are passed over with everything in them, and so is a group whose name is not a
// plain file name. Returns the number of items handed to the smart-link component.
int WriteStartMenuFiles(CNodeObj* node, const char* folder, int shared);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_START_MENU_FILES_H_

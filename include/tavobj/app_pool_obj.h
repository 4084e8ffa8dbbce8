// CAppPoolObj: the service through which host programs register programs in the store's
// application pool and make items from them.
//
// Given a command line, it finds the application and the target that already describe its program
// (a target is found in its UNC or its drive-mapped form, so a program registered through a mapped
// drive is found again through its share), or it makes them from the program file itself (name,
// description, platform, processor, version and size) and stores them. An application that gains
// a second target becomes load-levelled. The object keeps no state between calls but the version
// information of the file being registered, held during one registration.
//
// Objects handed out (applications, targets, items) belong to the caller. Nothing is written for a
// null database, an empty or malformed command line, or a shortcut that names no program.
#ifndef TAVOBJ_APP_POOL_OBJ_H_
#define TAVOBJ_APP_POOL_OBJ_H_

#include "tavobj/browsable_obj.h"
#include "tavobj/path.h"

class CApplicationObj;
class CImageList;
class CItemObj;
class CListCtrl;
class CTargetObj;

class CAppPoolObj : public CBrowsableObj {
  DECLARE_SERIAL(CAppPoolObj)

 public:
  CAppPoolObj();
  // Frees the version information when a registration left it held.
  ~CAppPoolObj() override;

  // 1 when the store's AppPool table has no rows (or cannot be read), else 0.
  static int IsEmpty(CZelDatabase* database);

  // The application of the command line's program, found or made and stored; null on failure. On
  // return `command_line` holds the arguments part when `target` is given, else the program part.
  // With `target` given, *target receives a new target object for the program (null on failure);
  // the caller owns it and the application. `unused` is not looked at.
  CApplicationObj* LocateAppTarget(CZelDatabase* database, CStringExt& command_line, CTargetObj** target,
                                   int unused);
  // A new item for the command line (not stored), owned by the caller: the application's settings,
  // the program's one target, and the command line's arguments part as its Arguments. Null on
  // failure.
  CItemObj* CreateNewItem(CZelDatabase* database, const char* command_line);
  // Fills `list` with the pool under the store's read lock: its rows are replaced by one row per
  // application in the order of their names (text the name, image I_IMAGECALLBACK for the host to
  // supply, data the AppId); `images` is made anew (16 x 16, masked) holding the item icon (14003)
  // as image 0 and becomes the list's small-image list. The list's columns are left as they are.
  void PopulateListCtrl(CZelDatabase* database, CListCtrl& list, CImageList& images);

 protected:
  // Splits `text` into the program and the arguments, both in lower case:
  //  - "quoted program" rest: the program between the quotes, the arguments after the closing one
  //    (no closing quote: 0);
  //  - otherwise the program ends after the first ".exe", else after the first ".com", else at the
  //    first blank or "/"; the arguments are the rest, with their leading blank or slash;
  //  - a text with none of these is the program as given (case kept), with no arguments;
  //  - a program of this host named by its absolute path (quoted or not, starting with "/") keeps
  //    its case and ends at the first blank, or at the closing quote; the arguments keep theirs.
  // Returns 1, or 0 when the split fails.
  int SplitCommandLine(const char* text, CPathSpec& program, CStringExt& arguments);
  // The Id of the application whose target is `program` (found as IsUnique finds targets), or
  // kUnassignedId. With `target` given and an application found, *target receives that target,
  // restored and then inspected again from the program as named here.
  DWORD FindCurrApp(CZelDatabase* database, const CPathSpec& program, CTargetObj** target);
  // Icon path, name (internal name, else the file name, made a sentence) and description (product
  // name, else file description) of `application` from the program file.
  void ExtractAppInfo(CApplicationObj* application, const CPathSpec& program);
  // Command line, version (internal name), platform, machine and size of `target` from the program
  // file, by the pool's own classification.
  void ExtractTgtInfo(CTargetObj* target, const CPathSpec& program);

 private:
  void FreeVersionInfo();
  // The application's target that names `program`, in either its UNC or its drive-mapped form and
  // without regard to case; null when none does.
  static CTargetObj* FindTarget(CApplicationObj* application, const CPathSpec& program);

  unsigned char* m_pVersionInfo;  // owned (delete[]); null outside a registration
};

#endif  // TAVOBJ_APP_POOL_OBJ_H_

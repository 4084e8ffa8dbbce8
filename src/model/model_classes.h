// Classes of the model that the tree walks and editor queries recognise, looked up by their
// registered names so that a class does not depend on the classes derived from it. Each is null
// until its class is linked in, and IsKindOf(null) is false.
#ifndef TAVOBJ_MODEL_MODEL_CLASSES_H_
#define TAVOBJ_MODEL_MODEL_CLASSES_H_

#include "tavobj/platform/object.h"

namespace model {

inline const CRuntimeClass* ConfigurationClass() { return CRuntimeClass::FromName("CConfigurationObj"); }
inline const CRuntimeClass* GroupClass() { return CRuntimeClass::FromName("CGroupObj"); }
inline const CRuntimeClass* ItemClass() { return CRuntimeClass::FromName("CItemObj"); }
inline const CRuntimeClass* TargetClass() { return CRuntimeClass::FromName("CTargetObj"); }

}  // namespace model

#endif  // TAVOBJ_MODEL_MODEL_CLASSES_H_

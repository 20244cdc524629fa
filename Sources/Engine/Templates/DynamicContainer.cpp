// Every member is compiled once here, for the entity containers of the world and the level
// change, so a fault in any member shows at library build time.
#include <Engine/Templates/DynamicContainer.h>
#include <Engine/Entities/Entity.h>

template class CDynamicContainer<CEntity>;

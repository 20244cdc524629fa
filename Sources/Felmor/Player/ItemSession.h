#pragma once
// The words of the session's properties that pick-up items read.

#define SESSION_ITEM_GAME_MODE 6       // above 0: no item particles
#define SESSION_WEAPONS_STAY 15        // weapon items stay for every player
#define SESSION_AMMO_STAYS 16          // ammunition items and packs stay
#define SESSION_HEALTH_STAYS 17        // health and armour items stay
#define SESSION_HEALTH_ITEMS 19        // health items allowed
#define SESSION_ARMOR_ITEMS 20         // armour items allowed
#define SESSION_ITEM_INFINITE_AMMO 21  // ammunition items are not needed
#define SESSION_ITEM_AMMO_FACTOR 26    // FLOAT: how much ammunition an item gives, as a factor

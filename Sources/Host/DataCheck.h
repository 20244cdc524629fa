#pragma once
// The host's data check: is every file the game names there? It reads the manifest the data
// generator writes ("path<TAB>kind<TAB>origin" a line), loads every class file it names with
// the precache policy that obtains every component (gam_iPrecachePolicy 3), so that each class
// loads its library's class, its components and what its class hooks load, and then looks for
// every other file of the manifest. Each failure is reported with the file and who names it:
//
//   Classes/Player.ecl: Cannot open file `/opt/Game/Models/Player/Body.mdl' (No such file ...)
//     'Models/Player/Body.mdl' is named by CPlayer
//   Missing 'Sounds/Default.wav' (sound), named by EntityAppearance.cpp
//
// then "N classes, M components, K missing" of the classes loaded, the components of their own
// tables and the files not found, and ", F failed to load" when classes did not load. A class
// hook that cannot load a file ends the program with its fatal error; the check then names the
// class being loaded as the program ends.

int CheckData(const char *strManifest); // 0 when every class loads and no file is missing, else 1

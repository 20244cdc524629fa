// The program the game's precompiled header is built with (Precompiled.h): the library reuses it.

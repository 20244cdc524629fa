#pragma once
// The model holder by name alone: the destruction it names takes it as the holder to break.
class CModelHolder2;

#pragma once
// The tree images of the registry browser and the style organizer, drawn here: 0 a closed
// folder (a key), 1 an open folder, 2 an entry (a value or a style); 16 by 16 pixels.
#include <wx/imaglist.h>

wxImageList* CreateBitmap430ImageList();

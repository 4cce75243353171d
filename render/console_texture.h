// The console image on its way to texture 13: the view calls this right
// before it draws the console square, so the image is uploaded once per frame
// at most, and only when its version moved since the last upload (typing,
// printing or scrolling); an unchanged console costs no upload at all.
#pragma once

void console_texture_refresh();
// The next refresh uploads whatever the version (a new GL context).
void console_texture_forget();

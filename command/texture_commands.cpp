// Display switches and textures: BackGr, AntiAlias, BackLoadBmp, BackLoadJpg,
// BackUnload, PixTexLoadBmp, PixTexLoadJpg and PixTexUnload.
#include "command/command_handlers.h"
#include "command/report.h"
#include "console/console.h"
#include "render/texture.h"
#include "render/view.h"

namespace {

// Toggles first; then a word that counts as on or off sets the flag.
bool toggle_then_switch(const ArgCursor* args, bool flag) {
  // Flipping comes first so that a bare command toggles, while a recognised word is absolute: with
  // flag true and ARG_SWITCH_ON, this line gives false and the next test sets it back to true.
  flag = !flag;
  ArgSwitch s = args_switch(args);
  if (s == ARG_SWITCH_ON) flag = true;
  if (s == ARG_SWITCH_OFF) flag = false;
  return flag;
}

// The load has already run when this is entered, since its result is an argument. On failure the
// file text is taken again with args_rest, so the cursor must still stand where it did for the
// load.
void report(bool ok, const char* loaded, const char* not_loaded, const ArgCursor* args) {
  if (ok) console_print(loaded);
  else command_report_load_failure(not_loaded, args_rest(args));
}

}  // namespace

void cmd_back_gr(ArgCursor* args) {
  // The flag is stored before the message is chosen, so the text tells the new state.
  background_enabled = toggle_then_switch(args, background_enabled);
  console_print(background_enabled ? "  background is now turned on" : "  background is now turned off");
}

void cmd_anti_alias(ArgCursor* args) {
  antialias_enabled = toggle_then_switch(args, antialias_enabled);
  console_print(antialias_enabled ? "  antialiasing is now turned on" : "  antialiasing is now turned off");
}

void cmd_back_load_bmp(ArgCursor* args) {
  // The BMP and JPEG handlers differ only in the reader function they pass to the loader.
  report(background_load(args_rest(args), image_read_bmp), "  background loaded", "  background not loaded", args);
}

void cmd_back_load_jpg(ArgCursor* args) {
  report(background_load(args_rest(args), image_read_jpeg), "  background loaded", "  background not loaded", args);
}

// Arguments are ignored, and the message appears whether or not a background was loaded.
void cmd_back_unload(ArgCursor*) {
  background_unload();
  console_print("  background unloaded");
}

void cmd_pix_tex_load_bmp(ArgCursor* args) {
  report(pixel_texture_load(args_rest(args), image_read_bmp), "  pixel texture loaded",
         "  pixel texture not loaded", args);
}

void cmd_pix_tex_load_jpg(ArgCursor* args) {
  report(pixel_texture_load(args_rest(args), image_read_jpeg), "  pixel texture loaded",
         "  pixel texture not loaded", args);
}

void cmd_pix_tex_unload(ArgCursor*) {
  pixel_texture_unload();
  console_print("  pixel texture unloaded");
}

// The command handlers behind the keyword table of command.cpp, one group per
// file (basic, script, view, draw, effect commands), and the one formatted-print helper
// they share. Each handler gets a cursor at its first argument word; the
// interpreter's result for the keyword is fixed in the table, not here.
#pragma once
#include "command/args.h"

typedef void (*CommandHandler)(ArgCursor* args);

// console_print of a formatted line of any length.
void command_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// command.cpp / basic_commands.cpp
void cmd_help(ArgCursor* args);
void cmd_exit(ArgCursor* args);
void cmd_console(ArgCursor* args);
void cmd_time(ArgCursor* args);

// script_commands.cpp
void cmd_script_load(ArgCursor* args);
void cmd_script_replace(ArgCursor* args);
void cmd_script_unload(ArgCursor* args);
void cmd_script_start(ArgCursor* args);
void cmd_script_stop(ArgCursor* args);
void cmd_script_wait_abs(ArgCursor* args);
void cmd_script_wait_rel(ArgCursor* args);

// view_commands.cpp
void cmd_start(ArgCursor* args);
void cmd_pos(ArgCursor* args);
void cmd_front(ArgCursor* args);

// camera_commands.cpp
void cmd_campt_show(ArgCursor* args);
void cmd_campt_clr(ArgCursor* args);
void cmd_campt_set(ArgCursor* args);
void cmd_campt_ins(ArgCursor* args);
void cmd_campt_del(ArgCursor* args);
void cmd_campt_speed(ArgCursor* args);
void cmd_campt_ref_time(ArgCursor* args);
void cmd_cam_move(ArgCursor* args);

// texture_commands.cpp
void cmd_back_gr(ArgCursor* args);
void cmd_anti_alias(ArgCursor* args);
void cmd_back_load_bmp(ArgCursor* args);
void cmd_back_load_jpg(ArgCursor* args);
void cmd_back_unload(ArgCursor* args);
void cmd_pix_tex_load_bmp(ArgCursor* args);
void cmd_pix_tex_load_jpg(ArgCursor* args);
void cmd_pix_tex_unload(ArgCursor* args);

// draw_commands.cpp
void cmd_pixel(ArgCursor* args);
void cmd_line(ArgCursor* args);
void cmd_rect(ArgCursor* args);
void cmd_image_bmp(ArgCursor* args);
void cmd_image_jpg(ArgCursor* args);
void cmd_color_set(ArgCursor* args);
void cmd_color_random(ArgCursor* args);
void cmd_text_write(ArgCursor* args);

// effect_commands.cpp
void cmd_anim_start(ArgCursor* args);
void cmd_anim_stop(ArgCursor* args);
void cmd_life_step(ArgCursor* args);
void cmd_life_start(ArgCursor* args);
void cmd_life_stop(ArgCursor* args);
void cmd_worm_start(ArgCursor* args);
void cmd_worm_stop(ArgCursor* args);
void cmd_tracking_start(ArgCursor* args);
void cmd_tracking_stop(ArgCursor* args);
void cmd_ticker_stat(ArgCursor* args);
void cmd_ticker_text(ArgCursor* args);
void cmd_ticker_pos(ArgCursor* args);
void cmd_ticker_color(ArgCursor* args);
void cmd_ticker_ref_time(ArgCursor* args);
void cmd_ticker_speed(ArgCursor* args);

// stream_commands.cpp
void cmd_stream_recv_start(ArgCursor* args);
void cmd_stream_recv_stop(ArgCursor* args);

// movie_commands.cpp
void cmd_movie_stat(ArgCursor* args);
void cmd_movie_file(ArgCursor* args);
void cmd_movie_pos(ArgCursor* args);

#!/usr/bin/env python3
"""Writes seed inputs for the command and script fuzz targets.

Usage: make_fuzz_seeds_commands.py [corpus-root]
Creates <root>/command/ (one command line per file) and <root>/script/ (small
script files). The default root is tests/fuzz/corpus next to this tool.
"""
import os
import sys

KEYWORDS = [
    "help", "exit", "quit", "start", "pos", "front", "camptshow", "camptclr", "camptset",
    "camptins", "camptdel", "camptspeed", "camptreftime", "cammove", "console", "backgr",
    "antialias", "backloadbmp", "backloadjpg", "backunload", "pixtexloadbmp", "pixtexloadjpg",
    "pixtexunload", "time", "scriptload", "scriptreplace", "scriptunload", "scriptstart",
    "scriptstop", "scriptwaitabs", "scriptwaitrel", "pixel", "line", "rect", "imagebmp",
    "imagejpg", "colorset", "colorrandom", "textwrite", "animstart", "animstop", "lifestep",
    "lifestart", "lifestop", "wormstart", "wormstop", "streamrecvstart", "streamrecvstop",
    "moviestat", "moviefile", "moviepos", "tickerstat", "tickertext", "tickerpos",
    "tickercolor", "tickerreftime", "tickerspeed", "trackingstart", "trackingstop",
]

COMMAND_LINES = [
    "", " help", "; comment", "# comment", "xyz", "HELP", "helpme", "exitnow", "Quit",
    "Start", "Pos", "Pos x=100", "Pos px=3 y=2 Z=1", "Pos x=nan y=inf z=-1e999",
    "Front", "Front x=0 y=1 z=1", "Front x=0 y=0.1 z=1", "Front x=0 y=0 z=0",
    "Console", "Console on", "Console off", "console offset",
    "Time", "Time 100000", "Time -5", "Time abc", "timer", "Time 99999999999999999999",
    "ScriptLoad missing.txt", "ScriptReplace missing.txt", "ScriptUnload", "ScriptStart",
    "ScriptStop", "ScriptWaitAbs", "ScriptWaitAbs 30", "ScriptWaitRel 2", "ScriptWaitRel -1e308",
    "Pixel W1/3/4 200", "Pixel W1/0/0 300", "Pixel W2/90/3", "Pixel ?", "pixelW1/0/0",
    "Line W1/100/5 right 8 50", "Line W1/0/0 right 20000 7", "Line D/5/5 upleft 99 1",
    "lines", "Line W1/0/0 ??? 5 5", "Line B/103/79 downright 2147483648 -2147483649",
    "Rect W1/0/0 right 600 2 9", "Rect B/0/0 leftdown 500 500 255", "rectangle",
    "ImageBmp W1/0/0 right missing.bmp", "ImageJpg W1/0/0 right missing.jpg",
    "ImageBmp W1/0/0 right", "ColorSet", "ColorSet 77", "ColorRandom", "ColorRandom 200 100",
    "ColorRandom 7 7", "TextWrite W1/0/0 right 255 256 Hi", "TextWrite W1/0/0 right 255 256",
    "TextWrite W4/79/31 RightUp 0 0 \xff\x80\x01 text", "TextWrite c/1/1 down 256 256 " + "x" * 300,
    "CamptShow", "CamptSet 0 px=1", "BackGr on", "MovieStat 0 on", "TickerText 0 hello",
]

SCRIPTS = {
    "draw.txt": "".join("Pixel W1/%d/0 %d\n" % (i, i * 5) for i in range(45)),
    "mixed.txt": "\t\tPixel W1/0/0 5\r\n; comment\n\n   \n  Line W1/0/0 right 8 50\nxyz\n"
                 "ScriptWaitRel 0\nColorRandom 200 100\n",
    "waits.txt": "ScriptWaitAbs\nScriptWaitRel 2\nScriptStop\nScriptStart\nTime 5\n",
    "long.txt": "TextWrite W1/0/0 right 255 256 " + "a" * 1500 + "\nPixel W1/0/0\n",
    "nul.bin": "Pix\0el W1/1/1 9\n\x01\x02\x7f\xe9\nhelp\n",
    "noeol.txt": "Console\nConsole",
    "unload.txt": "Pixel W1/0/0 1\nScriptUnload\nPixel W1/0/0 2\n",
    "replace.txt": "ScriptReplace missing.txt\nPixel W1/0/0 2\n",
    "exit.txt": "Time 1\nExit\nPixel W1/0/0 3\n",
    "empty.txt": "",
}


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fuzz", "corpus")
    command_dir = os.path.join(root, "command")
    script_dir = os.path.join(root, "script")
    os.makedirs(command_dir, exist_ok=True)
    os.makedirs(script_dir, exist_ok=True)

    lines = list(COMMAND_LINES) + KEYWORDS + [k.upper() + " 1 2 3" for k in KEYWORDS]
    for i, line in enumerate(lines):
        write(os.path.join(command_dir, "seed_%03d" % i), line)
    for name, text in SCRIPTS.items():
        write(os.path.join(script_dir, name), text)
    write(os.path.join(script_dir, "command_lines.txt"), "".join(line + "\n" for line in COMMAND_LINES))
    print("wrote %d command seeds and %d script seeds under %s" % (len(lines), len(SCRIPTS) + 1, root))


if __name__ == "__main__":
    main()

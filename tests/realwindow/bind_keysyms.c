/* Binds keysyms that the keyboard map lacks to spare keycodes, for the rest of
 * the X session. xdotool types such a character by remapping a keycode for
 * that one key press and restoring the map right after; a program that reads
 * the press only after the restore finds no symbol for it, so on a busy
 * machine the character could be lost. Bound beforehand, it never is.
 * Usage: realwindow_bindkeys KEYSYM... (names such as eacute) */
#include <stdio.h>
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* map = XGetKeyboardMapping(display, (KeyCode)min, max - min + 1, &perCode);
    if (!map) {
        fprintf(stderr, "cannot read the keyboard map\n");
        return 2;
    }
    int status = 0;
    for (int a = 1; a < argc && status == 0; ++a) {
        KeySym sym = XStringToKeysym(argv[a]);
        if (sym == NoSymbol) {
            fprintf(stderr, "unknown keysym %s\n", argv[a]);
            status = 2;
            break;
        }
        if (XKeysymToKeycode(display, sym) != 0) continue; /* already on the keyboard */
        int code = -1;
        for (int k = max; k >= min && code < 0; --k) {
            int empty = 1;
            for (int i = 0; i < perCode; ++i) empty = empty && map[(k - min) * perCode + i] == NoSymbol;
            if (empty) code = k;
        }
        if (code < 0) {
            fprintf(stderr, "no spare keycode for %s\n", argv[a]);
            status = 2;
            break;
        }
        map[(code - min) * perCode] = sym; /* taken */
        KeySym both[2] = {sym, sym};       /* the same with and without Shift */
        XChangeKeyboardMapping(display, code, 2, both, 1);
    }
    XSync(display, False);
    XFree(map);
    XCloseDisplay(display);
    return status;
}

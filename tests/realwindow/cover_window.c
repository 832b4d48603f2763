/* Covers a window with another one for a moment and takes it away again, so
 * that the window is exposed and must repaint itself (Xvfb keeps no backing
 * store). Usage: realwindow_cover WINDOW-ID */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Window target = (Window)strtoul(argv[1], NULL, 0);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XWindowAttributes at;
    Window child;
    int x, y;
    if (!XGetWindowAttributes(display, target, &at) ||
        !XTranslateCoordinates(display, target, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        fprintf(stderr, "no such window\n");
        return 1;
    }
    XSetWindowAttributes set;
    set.override_redirect = True;
    set.background_pixel = BlackPixel(display, DefaultScreen(display));
    Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, at.width, at.height, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(display, cover);
    XSync(display, False);
    struct timespec pause = {0, 300 * 1000 * 1000};
    nanosleep(&pause, NULL);
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

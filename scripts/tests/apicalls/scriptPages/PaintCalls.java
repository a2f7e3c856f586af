package scriptPages;

import scriptAPI.baseAPI.BasePaint;

// Calls every drawing API method the way a game does, so that tests can check what each
// call pops, pushes and draws.
public class PaintCalls {
    public static int fontHeight(int size) {
        BasePaint.setFont(0, size);
        return BasePaint.getFontHeight();
    }

    public static int defaultFontHeight() {
        BasePaint.resetDefaultFont();
        return BasePaint.getFontHeight();
    }

    public static int width(String text) {
        return BasePaint.getStringWidth(text);
    }

    public static int[] clip(int x, int y, int w, int h) {
        BasePaint.setClip(x, y, w, h);
        return BasePaint.getClip();
    }

    // A red square, a green outline, a blue line, and a half-transparent blue square over
    // the red square's top-left quarter.
    public static void shapes() {
        BasePaint.setColor(0xFF0000);
        BasePaint.fillRect(10, 10, 20, 20);
        BasePaint.setColor(0x00FF00);
        BasePaint.drawRect(40, 10, 20, 20);
        BasePaint.setColor(0x0000FF);
        BasePaint.drawLine(70, 15, 90, 15);
        BasePaint.fillAlphaRect(0x0000FF, 50, 10, 10, 10, 10);
    }

    public static void text(String text, int x, int y, int color) {
        BasePaint.setColor(color);
        BasePaint.drawString(text, x, y, 20);
    }

    public static int textRect(String text, int x, int y, int boxX, int boxY, int boxW, int boxH) {
        return BasePaint.drawStringRect(text, x, y, boxX, boxY, boxW, boxH);
    }

    public static int[] strRect(String text, int x, int y, int boxX, int boxY, int boxW, int boxH, int space) {
        return BasePaint.drawStrRect(text, x, y, boxX, boxY, boxW, boxH, space);
    }

    public static void picture(String path) {
        BasePaint.newImage(path);
    }

    public static boolean blank(String name, int w, int h, boolean alpha) {
        return BasePaint.createImage(name, w, h, alpha);
    }

    public static boolean fromBytes(String name, byte[] bytes) {
        return BasePaint.createImage(name, bytes);
    }

    public static boolean exists(String name) {
        return BasePaint.isImageExist(name);
    }

    public static int imageWidth(String name) {
        return BasePaint.getImageWidth(name);
    }

    public static int imageHeight(String name) {
        return BasePaint.getImageHeight(name);
    }

    public static void clear(String name) {
        BasePaint.clearImage(name);
    }

    // Fills the named image with a colour through its own target, then draws on the screen again.
    public static void paintInto(String name, int color) {
        BasePaint.setCurGraphics(name);
        BasePaint.setColor(color);
        BasePaint.fillRect(0, 0, 4, 4);
        BasePaint.resetCurGraphics();
    }

    public static void target(String name) {
        BasePaint.setCurGraphics(name);
    }

    public static void screen() {
        BasePaint.resetCurGraphics();
    }

    public static boolean draw(String name, int x, int y, int flip) {
        return BasePaint.drawImage(name, x, y, flip, 20);
    }

    public static boolean drawPart(String name, int subX, int subY, int subW, int subH, int flip, int x, int y) {
        return BasePaint.drawImage(name, subX, subY, subW, subH, flip, x, y, 20);
    }

    public static void dropTarget(String name) {
        BasePaint.clearGraphics(name);
    }
}

package scriptPages;

import scriptAPI.baseAPI.BaseIO;
import scriptAPI.baseAPI.BasePaint;
import scriptAPI.baseAPI.BaseUtil;

// Makes an image from the bytes of each picture file the test puts in the bundle's "pics"
// folder, saying the size it got, and draws them in a row, 100 pixels apart, on a grey
// ground.
public class PageMain {
    static final String[] NAMES = {"photo.jpg", "clear.gif", "cut.jpg", "bomb.gif"};

    public static void init() {
        for (int i = 0; i < NAMES.length; i++) {
            BaseIO.openDis("pics/" + NAMES[i], "picture");
            BasePaint.createImage(NAMES[i], BaseIO.dis2ByteArray("picture"));
            BaseIO.closeDis("picture");
            BaseUtil.println(NAMES[i] + ": " + BasePaint.getImageWidth(NAMES[i]) + " x "
                    + BasePaint.getImageHeight(NAMES[i]));
        }
    }

    public static void run() {
    }

    public static String draw() {
        BasePaint.setColor(0x808080);
        BasePaint.fillRect(0, 0, 720, 480);
        for (int i = 0; i < NAMES.length; i++) {
            BasePaint.drawImage(NAMES[i], 100 * i, 0, 0, 20);
        }
        return "";
    }
}

package scriptPages;

import scriptAPI.baseAPI.BaseRes;
import scriptAPI.baseAPI.BaseUtil;

// Asks for resources a damaged bundle cannot give: 10 is missing, 11 cannot be read, 12 is
// damaged and animation 13 names a part (14) that is missing; and, without waiting, for 15,
// which is there, saying on which frame it arrived. The test puts the files in.
public class PageMain {
    static int frame;
    static boolean arrived;

    public static void init() {
        for (int id = 10; id <= 12; id++) {
            BaseUtil.println("waited for " + id + ": width " + BaseRes.getResWidth(id, 0));
        }
        BaseUtil.println("sprite 13: " + BaseRes.newSprite("broken", 13, 10, 10));
    }

    public static void run() {
        frame++;
        if (!arrived && BaseRes.isResExist(15)) {
            arrived = true;
            BaseUtil.println("frame " + frame + ": 15 arrived");
        }
        for (int id = 10; id <= 14; id++) {
            if (id != 13 && BaseRes.isResExist(id)) {
                BaseUtil.println("frame " + frame + ": " + id + " exists");
            }
        }
    }

    public static String draw() {
        BaseRes.drawSprite("broken", 0);
        // A second waiting request for a resource that failed gives none at once.
        BaseRes.drawPng(10, 0, 0, 0, true);
        if (arrived) {
            BaseRes.drawPng(15, 100, 100, 0, false);
        }
        if (frame % 60 == 0) {
            BaseUtil.println("frame " + frame);
        }
        return "";
    }
}

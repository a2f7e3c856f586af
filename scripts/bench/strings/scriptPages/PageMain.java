package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// String building with builders and concatenation.
public class PageMain {
    public static void init() {
        int total = 0;
        for (int round = 0; round < 200000; round++) {
            StringBuilder sb = new StringBuilder();
            for (int i = 0; i < 10; i++) sb.append(i).append(",");
            String s = sb.toString() + round;
            total += s.length() + s.indexOf("9,");
        }
        BaseUtil.println("strings " + total);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}

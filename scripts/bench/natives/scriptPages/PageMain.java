package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// Cheap native calls in a loop: String methods on a receiver, one of them bound with any
// descriptor, and a static valueOf.
public class PageMain {
    public static void init() {
        String s = "native calls";
        String prefix = "nat";
        int total = 0;
        for (int round = 0; round < 2000000; round++) {
            total += s.length();
            total += s.indexOf("c");
            if (s.startsWith(prefix)) total++;
            if (s.equals(prefix)) total--;
            total += String.valueOf(round & 7).length();
        }
        BaseUtil.println("natives " + total);
    }

    public static void run() {}

    public static String draw() {
        return null;
    }
}

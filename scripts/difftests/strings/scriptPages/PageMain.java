package scriptPages;

import scriptAPI.baseAPI.BaseUtil;

// String methods and builders as scripts use them (the engine's own results where
// Java differs are left out: valueOf(boolean), empty search strings and affixes).
public class PageMain {
    static String kept;

    public static void init() throws Exception {
        String s = "Hello, world";
        BaseUtil.println("length " + s.length());
        BaseUtil.println("indexOf " + s.indexOf("o") + " " + s.indexOf("o", 5) + " " + s.indexOf("xyz") + " "
                + s.indexOf("o", -3) + " " + s.indexOf("o", 99));
        BaseUtil.println("substring [" + s.substring(7) + "] [" + s.substring(0, 5) + "] [" + s.substring(12) + "]");
        BaseUtil.println("starts " + (s.startsWith("Hell") ? 1 : 0) + (s.startsWith("world", 7) ? 1 : 0)
                + (s.startsWith("x") ? 1 : 0) + (s.startsWith("o", 99) ? 1 : 0));
        BaseUtil.println("ends " + (s.endsWith("world") ? 1 : 0) + (s.endsWith("Hello") ? 1 : 0));
        BaseUtil.println("equals " + (s.equals("Hello, world") ? 1 : 0) + (s.equals("hello, world") ? 1 : 0)
                + (s.equals(null) ? 1 : 0));
        BaseUtil.println("concat " + "ab".concat("cd"));
        BaseUtil.println("trim [" + "  \t padded \n ".trim() + "]");
        BaseUtil.println("case " + s.toUpperCase() + " " + s.toLowerCase());
        BaseUtil.println("valueOf " + String.valueOf(-42) + " " + String.valueOf(1234567890123L));
        BaseUtil.println("bytes " + "héllo".getBytes("UTF-8").length);
        String chinese = "你好，世界";
        BaseUtil.println("chinese " + chinese.length() + " " + chinese.indexOf("世界") + " " + chinese.substring(3));

        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < 5; i++) sb.append(i).append(":").append((long) i * 1000000000L).append(" ");
        BaseUtil.println("builder " + sb.toString());
        StringBuilder named = new StringBuilder("start");
        String snapshot = named.toString();
        named.append("-more");
        BaseUtil.println("snapshot " + snapshot + " / " + named.toString());
        StringBuffer buffer = new StringBuffer();
        buffer.append("buf").append(7).append(8L);
        BaseUtil.println("buffer " + buffer.toString());

        String line = "";
        for (int i = 0; i < 10; i++) line = line + i;
        BaseUtil.println("loop " + line);
        kept = line;
        String a = "same";
        String b = new StringBuilder("sa").append("me").toString();
        BaseUtil.println("equal texts " + (a.equals(b) ? 1 : 0));
        String none = null;
        BaseUtil.println(none);
    }

    public static void run() {
        kept = kept.substring(1) + kept.substring(0, 1);
    }

    public static String draw() {
        BaseUtil.print("rotated ");
        BaseUtil.println(kept);
        return kept;
    }
}

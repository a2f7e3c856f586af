package scriptPages;

import scriptAPI.baseAPI.BaseExt;
import scriptAPI.baseAPI.BaseMath;
import scriptAPI.baseAPI.BaseUtil;

// Calls the device, math and utility methods the way a game does, so that tests can check
// what each call takes and answers.
public class UtilCalls {
    public static int[] device() {
        BaseExt.setDeviceType(1);
        int token = BaseExt.getDiviceToken() == null ? 0 : 1;
        int state = BaseExt.getResLoadState("x") == null ? 0 : 1;
        return new int[] {BaseExt.getCurPatForm(), BaseExt.getIMEI().length(), token, state};
    }

    public static String mac() {
        return BaseExt.getMacId();
    }

    public static String bundleId() {
        return BaseExt.getBudleIdentifier();
    }

    public static void storeFile(String name) {
        BaseExt.setRmsSQLBaseFileName(name);
    }

    public static long[] math(int a, int b) {
        return new long[] {BaseMath.abs(a), BaseMath.max(a, b), BaseMath.min(a, b), BaseMath.pow(a, b),
            BaseMath.getRandam(b)};
    }

    public static int[] contains(int value) {
        byte[] bytes = {1, 2, (byte) value};
        short[] shorts = {(short) value};
        int[] ints = {5, 6, 7, value};
        long[] longs = {0L, value};
        return new int[] {BaseMath.isContains(value, bytes), BaseMath.isContains(value, shorts),
            BaseMath.isContains(value, ints), BaseMath.isContains((long) value, longs)};
    }

    public static int[] screenAndSms() {
        BaseUtil.sendSms("text", "port", 1);
        return new int[] {BaseUtil.getScreenW(), BaseUtil.getScreenH(), BaseUtil.getSmsResult()};
    }

    public static long[] now() {
        return new long[] {BaseUtil.getCurTime()};
    }

    public static int field(int seconds, int field) {
        return BaseUtil.getField(seconds * 1000L, field);
    }

    public static void say(String text) {
        BaseUtil.print(text);
        BaseUtil.println("!");
    }

    public static long[] numbers(String text) {
        return new long[] {BaseUtil.intValue(text), BaseUtil.int16Value(text), BaseUtil.longValue(text),
            BaseUtil.isDigital(text) ? 1 : 0, BaseUtil.isDigitalOrEn(text) ? 1 : 0};
    }

    public static String replace(String text, int index, String replacement) {
        return BaseUtil.replace(text, index, replacement);
    }

    public static String decode(byte[] bytes) {
        return BaseUtil.toString(bytes);
    }

    public static String[] url(String text) {
        String encoded = BaseUtil.urlEncode(text);
        return new String[] {encoded, BaseUtil.urlDecode(encoded), BaseUtil.md5(text)};
    }

    public static int find(String text, String[] names) {
        return BaseUtil.isConstain(text, names);
    }

    public static int[] fields(int px, int py) {
        return new int[] {BaseUtil.inField(px, py, 1, 1, 0, 0, 10, 10), BaseUtil.inField(px, py, 0, 0, 10, 10) ? 1 : 0};
    }

    public static void browse(String url) {
        BaseUtil.browseURL(url);
    }

    public static void quit() {
        BaseUtil.exit();
    }
}

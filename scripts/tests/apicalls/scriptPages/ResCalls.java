package scriptPages;

import scriptAPI.baseAPI.BaseRes;

// Calls every resource and sprite method the way a game does, so that tests can check what
// each call takes, answers and draws. The map and sound methods are called too, to show
// what they answer until they are built.
public class ResCalls {
    // --- Resources, the channel and data files.
    public static void init() {
        BaseRes.init();
    }

    public static void budget(int size) {
        BaseRes.setResBufSize(size);
    }

    public static void channelMaxSize(int size) {
        BaseRes.setRmsResChannelMaxSize(size);
    }

    public static void httpChannel(String server, String path, int maxPacket) {
        BaseRes.addHttpResChannel(server, path, maxPacket);
    }

    public static void closeLoading() {
        BaseRes.closeLoadingList();
    }

    public static boolean channelFull() {
        return BaseRes.isRmsChannelSpaceFull();
    }

    // {width, height} of the resource for the parameter.
    public static int[] size(int id, int param) {
        return new int[] {BaseRes.getResWidth(id, param), BaseRes.getResHeight(id, param)};
    }

    public static void clearAll() {
        BaseRes.clearRes();
    }

    public static void checkClearAll() {
        BaseRes.checkClearRes();
    }

    public static void clear(int id) {
        BaseRes.clearRes(id);
    }

    public static boolean exists(int id) {
        return BaseRes.isResExist(id);
    }

    public static void draw(int id, int x, int y, int flip) {
        BaseRes.drawPng(id, x, y, flip);
    }

    public static void draw(int id, int x, int y, int flip, boolean wait) {
        BaseRes.drawPng(id, x, y, flip, wait);
    }

    public static void drawPart(int id, int x, int y, int subX, int subY, int subW, int subH, int flip,
            boolean wait) {
        BaseRes.drawPng(id, x, y, subX, subY, subW, subH, flip, wait);
    }

    public static void clearPictures(int id) {
        BaseRes.clearImg(id);
    }

    public static void clearAllPictures() {
        BaseRes.clearAllImg();
    }

    public static void checkClearAllPictures() {
        BaseRes.checkClearAllImg();
    }

    public static byte[] data(String server, String path, String name, boolean wait) {
        return BaseRes.getData(server, path, name, wait);
    }

    // The rows kept for older games, which do nothing.
    public static void oldRows() {
        BaseRes.clearPngData(3);
        BaseRes.clearPngData();
        BaseRes.newPngImage("old", 1, 2, 3, 4, 5);
        BaseRes.drawPng(1, "old", 2, 3, 4, true);
    }

    // --- Sprites.
    public static int newSprite(String name, int id, int x, int y) {
        return BaseRes.newSprite(name, id, x, y);
    }

    public static int newSprite(String name, int id, int x, int y, boolean wait) {
        return BaseRes.newSprite(name, id, x, y, wait);
    }

    public static void setAnimation(String name, int id) {
        BaseRes.setSpriteInfo(name, id);
    }

    public static void play(String name, int series, int loop) {
        BaseRes.playSprite(name, series, loop);
    }

    public static void show(String name, int series, int frame, boolean playing) {
        BaseRes.showFrame(name, series, frame, playing);
    }

    public static int playing(String name) {
        return BaseRes.isPlaying(name);
    }

    public static void run(String name) {
        BaseRes.runSprite(name);
    }

    public static void move(String name, int x, int y) {
        BaseRes.moveSprite(name, x, y);
    }

    public static void drawSprite(String name, int flip) {
        BaseRes.drawSprite(name, flip);
    }

    public static void setX(String name, int x) {
        BaseRes.setSpriteX(name, x);
    }

    public static void setY(String name, int y) {
        BaseRes.setSpriteY(name, y);
    }

    // Everything a script can ask of a sprite: {series, frame, frames in the series, x, y,
    // width, height, base x, base y, isPlaying}.
    public static int[] state(String name) {
        return new int[] {BaseRes.getSpriteSeries(name), BaseRes.getSpriteFrame(name),
                BaseRes.getSpriteFrameNum(name), BaseRes.getSpriteX(name), BaseRes.getSpriteY(name),
                BaseRes.getSpriteW(name), BaseRes.getSpriteH(name), BaseRes.getSpriteBaseX(name),
                BaseRes.getSpriteBaseY(name), BaseRes.isPlaying(name)};
    }

    public static void clearSprite(String name, boolean pictures) {
        BaseRes.clearSprite(name, pictures);
    }

    public static void clearSprites(boolean pictures) {
        BaseRes.clearSprites(pictures);
    }

    public static String[] sort(String[] names) {
        return BaseRes.sortSprite(names);
    }

    // "a,b,,c" as the array {"a", "b", null, "c"}, sorted and joined again with ",".
    public static String sortJoined(String first, String second, String third, String fourth) {
        String[] sorted = BaseRes.sortSprite(new String[] {first, second, null, third, fourth});
        StringBuilder joined = new StringBuilder();
        for (int i = 0; i < sorted.length; i++) {
            if (i > 0) {
                joined.append(",");
            }
            joined.append(sorted[i]);
        }
        return joined.toString();
    }

    // --- Maps on a name not held, a buffer map whose name is then taken, and sound, not
    // built yet: runMap -1, sizes and offsets 0, arrays null, getSoundState -1, volumes 0.
    public static int mapsAndSound() {
        byte[] block = new byte[] {1, 2};
        BaseRes.resetBufferImage("m");
        BaseRes.recieveBufferMapData("m", block);
        int sum = BaseRes.runMap("m", 1, 2, 3);
        sum += BaseRes.getBufferReqDatas("m") == null ? 0 : 1000;
        sum += BaseRes.getBufferMapStartRow("m") + BaseRes.getBufferMapStartCol("m");
        sum += BaseRes.getBufferMapRectW("m") + BaseRes.getBufferMapRectH("m");
        sum += BaseRes.getBufferMapCacheRects("m") == null ? 0 : 1000;
        BaseRes.setBufferMapBaseInfo(1, 2, 3);
        BaseRes.setBufferMapWapBaseInfo(new short[] {1});
        BaseRes.resetLayer("m");
        BaseRes.setBaseActLevel("m", 1);
        BaseRes.runActLayer("m");
        BaseRes.addToLayer("m", 1, "s", 0);
        BaseRes.drawActLayer("m", 10, 10);
        BaseRes.setLevelShowInfo("m", 1, true);
        BaseRes.drawMap("m");
        sum += BaseRes.getMapW("m") + BaseRes.getMapH("m") + BaseRes.getMapOffX("m") + BaseRes.getMapOffY("m");
        BaseRes.setMapOffX("m", 1);
        BaseRes.setMapOffY("m", 1);
        BaseRes.clearMap("m", true);
        sum += BaseRes.newBufferMap("b", 0, 0, block) ? 1000 : 0;
        sum += BaseRes.newBufferMap("b", 0, 0, block) ? 100 : 0;
        BaseRes.clearMap("b", true);

        BaseRes.playSound("a.mp3", 1);
        BaseRes.pauseSound();
        BaseRes.resumeSound();
        BaseRes.stopSound();
        sum += BaseRes.getVolume() * 100;
        BaseRes.setVolume(50);
        sum += BaseRes.getSoundState() * 10;
        BaseRes.playEffectSound("b.mp3");
        BaseRes.stopEffectSound("b.mp3");
        sum += BaseRes.getEffectVolume() * 100;
        BaseRes.setEffectVolume(50);
        BaseRes.stopAllSound();
        return sum;
    }
}

package scriptPages;

import scriptAPI.baseAPI.BaseIO;

// Calls the stream, HTTP and record-store methods the way a game does, so that tests can
// check what each call takes and answers.
public class IOCalls {
    public static byte[] written() {
        BaseIO.openDos("out");
        BaseIO.writeInt("out", 1);
        BaseIO.writeUTF("out", "ab");
        BaseIO.writeByte("out", (byte) -1);
        BaseIO.writeShort("out", (short) -2);
        BaseIO.writeLong("out", -3L);
        BaseIO.writeBoolean("out", true);
        BaseIO.writeByteArray("out", new byte[] {7, 8});
        byte[] bytes = BaseIO.dos2DataArray("out");
        BaseIO.closeDos("out");
        return bytes;
    }

    // Reads back what written() wrote; the last read runs past the end.
    public static String read(byte[] bytes) {
        BaseIO.openDis(bytes, "in");
        StringBuilder out = new StringBuilder();
        out.append(BaseIO.readInt("in")).append(" ").append(BaseIO.readUTF("in")).append(" ");
        out.append(BaseIO.readByte("in")).append(" ").append(BaseIO.readShort("in")).append(" ");
        out.append(BaseIO.readLong("in")).append(" ").append(BaseIO.readBoolean("in") ? 1 : 0).append(" ");
        byte[] two = new byte[3];
        BaseIO.readByteArray("in", two);
        out.append(two[0]).append(two[1]).append(two[2]).append(" ");
        out.append(BaseIO.dis2ByteArray("in").length).append(" ").append(BaseIO.readInt("in"));
        BaseIO.closeDis("in");
        return out.toString();
    }

    public static String bundleFile(String path) {
        if (!BaseIO.isLocalExit(path)) return null;
        BaseIO.openDis(path, "file");
        String text = BaseIO.readUTF("file");
        BaseIO.closeDis("file");
        return text;
    }

    public static int[] httpStyle() {
        BaseIO.setHttpConnStyle(2);
        return new int[] {BaseIO.httpConfig("web"), BaseIO.getHttpConnStyle()};
    }

    public static void fetch(String name, String url, byte[] body) {
        BaseIO.openHttp(name, url, body, null);
    }

    public static boolean waiting(String name) {
        return BaseIO.checkRespData(name);
    }

    public static byte[] take(String name) {
        return BaseIO.pollRespData(name);
    }

    public static void stop(String name) {
        BaseIO.closeHttp(name);
    }

    // Counts a visit in the store, as the demo keeps its count: record 1 holds an int.
    public static int visit(String store) {
        boolean existed = BaseIO.isRmsExist(store);
        BaseIO.openRms(store);
        int count = 0;
        if (BaseIO.isRecordExist(store, 1)) {
            BaseIO.openDis(BaseIO.getRecord(store, 1), "count");
            count = BaseIO.readInt("count");
            BaseIO.closeDis("count");
        }
        count++;
        BaseIO.openDos("count");
        BaseIO.writeInt("count", count);
        BaseIO.setRecord(store, 1, BaseIO.dos2DataArray("count"));
        BaseIO.closeDos("count");
        BaseIO.closeRms(store);
        return existed ? count : -count;
    }

    public static int[] forget(String store) {
        BaseIO.openRms(store);
        BaseIO.setRecord(store, 2, new byte[] {9});
        BaseIO.clearRecord(store, 2);
        int cleared = BaseIO.getRecord(store, 2).length;
        BaseIO.deleteRms(store);
        int afterDelete = BaseIO.getRecord(store, 1).length;
        BaseIO.closeRms(store);
        int closed = BaseIO.getRecord(store, 1) == null ? -1 : 0;
        return new int[] {cleared, afterDelete, closed, BaseIO.isRmsExist(store) ? 1 : 0};
    }
}

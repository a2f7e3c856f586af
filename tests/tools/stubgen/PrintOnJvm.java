import scriptAPI.baseAPI.BaseUtil;

// Prints through the JVM-only BaseUtil; unsupported methods must throw.
public class PrintOnJvm {
    public static void main(String[] args) {
        BaseUtil.print("a" + 1 + " ");
        BaseUtil.println("é 你好");
        BaseUtil.println(null);
        try {
            BaseUtil.getScreenW();
            BaseUtil.println("getScreenW did not throw");
        } catch (UnsupportedOperationException expected) {
            BaseUtil.println("-");
        }
    }
}

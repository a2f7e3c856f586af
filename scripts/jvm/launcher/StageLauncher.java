package launcher;

import java.lang.reflect.Method;

/** Runs a bundle's entry page on a JVM the way stage runs it: "init" once, then "run" and
 * "draw" once per frame. Used to compare a test program's output with stage's. */
public final class StageLauncher {
    private StageLauncher() {}

    public static void main(String[] args) throws Exception {
        int frames = args.length > 0 ? Integer.parseInt(args[0]) : 0;
        Class<?> page = Class.forName("scriptPages.PageMain");
        Method init = page.getMethod("init");
        Method run = page.getMethod("run");
        Method draw = page.getMethod("draw");
        init.invoke(null);
        for (int i = 0; i < frames; i++) {
            run.invoke(null);
            draw.invoke(null);
        }
        System.out.flush();
    }
}

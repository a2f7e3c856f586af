package scriptPages;

import scriptAPI.extAPI.KXQRIOSAPI;

// Calls the SDK bridge the way a game does: configure the passport, start the SDK, log in,
// poll the state, pay, open the user centre.
public class SdkCalls {
    public static void passport(String template) {
        KXQRIOSAPI.receivePpAndConfig(template);
    }

    public static void start() {
        KXQRIOSAPI.initializeKX();
    }

    public static int initState() {
        return KXQRIOSAPI.getInitSDK();
    }

    public static void forceInit(int value) {
        KXQRIOSAPI.setInitSDK(value);
    }

    public static void login() {
        KXQRIOSAPI.loginKX();
    }

    // "state type uin session user password", as a game shows it.
    public static String poll() {
        return KXQRIOSAPI.getLoginState() + " " + KXQRIOSAPI.getLoginType() + " " + KXQRIOSAPI.getUin() + " "
                + KXQRIOSAPI.getSessionId() + " " + KXQRIOSAPI.getUserName() + " " + KXQRIOSAPI.getPassWord();
    }

    public static void reset() {
        KXQRIOSAPI.resetLoginState();
        KXQRIOSAPI.reSetLoginType();
        KXQRIOSAPI.pMinterface();
    }

    public static void pay(String customInfo) {
        KXQRIOSAPI.startPay(customInfo);
    }

    public static void userCentre() {
        KXQRIOSAPI.tolvanService();
    }
}

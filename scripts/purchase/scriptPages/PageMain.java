package scriptPages;

import scriptAPI.baseAPI.BaseUtil;
import scriptAPI.extAPI.AppstoreAPI;

// A purchase driven as a game drives it: set up the store, list the products, buy one for
// an order of the game's server, then poll the buy state each frame while the waiting
// verifications are sent again. Every step prints a line the test reads.
public class PageMain {
    static final String ORDER = "20261214000000000000000000000042";
    static int frame;

    public static void init() {
        AppstoreAPI.setAppId("123456");
        // The verification server is the one the settings name; this one is never asked.
        AppstoreAPI.initStore("https://verify.invalid/check?game=t");
        if (AppstoreAPI.isCanMakePayments()) {
            BaseUtil.println("payments allowed");
        } else {
            BaseUtil.println("payments not allowed");
        }
        AppstoreAPI.reqProductsList(new String[] {"gold.100", "gone"});
        BaseUtil.println("products state " + AppstoreAPI.getReqProductsState());
    }

    public static void products() {
        BaseUtil.println("products state " + AppstoreAPI.getReqProductsState());
        String[][] rows = AppstoreAPI.getProductsList();
        if (rows == null) {
            BaseUtil.println("no products");
            return;
        }
        for (int i = 0; i < rows.length; i++) {
            BaseUtil.println("product " + rows[i][0] + " | " + rows[i][1] + " | " + rows[i][2] + " | " + rows[i][3]);
        }
        if (AppstoreAPI.getProductsList() == null) {
            BaseUtil.println("products handed over once");
        }
    }

    public static void buy() {
        AppstoreAPI.reqBuy("too short", "gold.100");
        BaseUtil.println("refused buy state " + AppstoreAPI.getBuyState());
        AppstoreAPI.reqBuy(ORDER, "gold.100");
        BaseUtil.println("buy state " + AppstoreAPI.getBuyState());
        BaseUtil.println("receipt [" + AppstoreAPI.getReceipt() + "]");
    }

    public static void run() {
        frame++;
        AppstoreAPI.checkVerifyTranstations();
        BaseUtil.println("frame " + frame + " buy state " + AppstoreAPI.getBuyState());
    }
}

// AnimPlayer: the applet the animation export writes beside an image
// sequence.  It plays the frame images of the sequence in a loop.
//
// Parameters: ImageName (the sequence's file name stem), ImageType (the
// extension without its point), Width and Height (the frames' size),
// NumImages (the frame count), FPS (frames a second), Repeat (how often the
// whole plays; 0 or less: for ever), Pause (milliseconds of still
// picture after the last frame) and FirstImage (the number of the first
// frame the export wrote, given only for a range that starts later; 0
// without it).  Frame i is the file the export wrote: ImageName +
// (FirstImage + i) + "." + ImageType, the number in decimal, written plain
// for the type "jpg" and with five digits (leading zeros) for every other
// type.
//
// The images are loaded from the applet's code base, which is the archive
// when the page names one.
//
// Build: javac --release 8 -nowarn AnimPlayer.java (the class's bytes are
// kept in applet_resources.cpp).
import java.applet.Applet;
import java.awt.Graphics;
import java.awt.Image;
import java.awt.MediaTracker;

public class AnimPlayer extends Applet implements Runnable {
    private Image[] frames = new Image[0];
    private int current = 0;
    private int fps = 15;
    private int repeat = 0;
    private int pause = 0;
    private volatile Thread player;

    static String frameName(String stem, String type, int number) {
        String digits = Integer.toString(number);
        if (!type.equals("jpg")) {
            while (digits.length() < 5)
                digits = "0" + digits;
        }
        return stem + digits + "." + type;
    }

    private int number(String name, int fallback) {
        try {
            return Integer.parseInt(getParameter(name).trim());
        } catch (RuntimeException e) {
            return fallback;
        }
    }

    public void init() {
        String stem = getParameter("ImageName");
        String type = getParameter("ImageType");
        int count = Math.max(number("NumImages", 0), 0);
        int first = Math.max(number("FirstImage", 0), 0);
        fps = Math.max(number("FPS", 15), 1);
        repeat = number("Repeat", 0);
        pause = Math.max(number("Pause", 0), 0);
        if (stem == null || type == null)
            count = 0;
        frames = new Image[count];
        MediaTracker tracker = new MediaTracker(this);
        for (int i = 0; i < count; ++i) {
            frames[i] = getImage(getCodeBase(), frameName(stem, type, first + i));
            tracker.addImage(frames[i], i);
        }
        try {
            tracker.waitForAll();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    public void start() {
        player = new Thread(this);
        player.start();
    }

    public void stop() {
        player = null;
    }

    public void run() {
        Thread me = Thread.currentThread();
        int plays = 0;
        while (player == me && frames.length > 0) {
            for (int i = 0; i < frames.length && player == me; ++i) {
                current = i;
                repaint();
                sleep(1000 / fps);
            }
            if (repeat > 0 && ++plays >= repeat)
                break;
            sleep(pause);
        }
    }

    private static void sleep(int milliseconds) {
        try {
            Thread.sleep(Math.max(milliseconds, 0));
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    public void update(Graphics g) {
        paint(g);
    }

    public void paint(Graphics g) {
        if (current < frames.length && frames[current] != null)
            g.drawImage(frames[current], 0, 0, this);
    }
}

"""The room drawn as one quad per surface against the lamp-by-lamp drawing
(start-up hook VELORA_LAMP_QUADS=1): the same scenes, poses and pixel texture
must give the same screenshots up to rasterisation on the lamp borders, and
with AntiAlias on the program draws lamp by lamp."""

import os
import shutil
import tempfile
import unittest

import harness
import lamp_drawing_support as lamps

# The share of pixels that may differ by more than one grey step: over a
# whole run of poses, and in any one screenshot. Poses with the eye exactly on
# a lamp edge (the start pose: x = 7.28 is the edge between columns 51 and 52
# of ceiling and floor) put whole lines of pixel centres exactly on lamp
# borders, where the two drawings break the tie by rounding.
RUN_SHARE = 0.001
SHOT_SHARE = 0.002
# A differing pixel must have a lamp border within its own square ...
BORDER_MARGIN = 0.5
# ... except a rare few by two steps inside a lamp: where the pixel texture
# changes sharply (the edge of its blue bar), its linear filter turns the last
# bits of the texture coordinate, which runs 0..1 on a lamp quad but 0..104
# across a surface quad, into a step.
INSIDE_SHARE = 0.00001
INSIDE_STEPS = 2

AA_POSES = ("start", "ceiling", "corner W1/W2/D")


class FastDrawingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xs = harness.XServer().start()
        cls.dir = tempfile.mkdtemp(prefix="velora-fast-")
        lamps.make_files(cls.dir)

    @classmethod
    def tearDownClass(cls):
        cls.xs.stop()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_both(self, scene, size, **kw):
        fast = lamps.run_scene(self.xs, self.dir, scene, size, False, **kw)
        slow = lamps.run_scene(self.xs, self.dir, scene, size, True, **kw)
        return fast, slow

    def check_scene(self, scene, size):
        fast, slow = self.run_both(scene, size)
        total = differing = 0
        for (pose, texture), (a, eye, front), (b, eye_b, front_b) in zip(lamps.steps(), fast, slow):
            with self.subTest(scene=scene, size=size, pose=pose, texture=texture):
                self.assertEqual((eye, front), (eye_b, front_b))
                self.assertEqual((a.width, a.height), size)
                diff = lamps.differences(a, b)
                off_border = [(x, y, d) for x, y, d in diff
                              if not lamps.on_lamp_border(a.width, a.height, eye, front, x, y, BORDER_MARGIN)]
                self.assertLessEqual(len(off_border), INSIDE_SHARE * a.width * a.height, off_border[:10])
                self.assertLessEqual(max([d for _, _, d in off_border], default=0), INSIDE_STEPS, off_border[:10])
                self.assertLessEqual(len(diff), SHOT_SHARE * a.width * a.height)
                total += a.width * a.height
                differing += len(diff)
        # The texture is on the lamps in both drawings: each pose looks different with it.
        for shots in (fast, slow):
            for i in range(0, len(shots), 2):
                quarter = a.width * a.height // 4
                self.assertGreater(len(lamps.differences(shots[i][0], shots[i + 1][0], limit=quarter)), quarter)
        self.assertLessEqual(differing, RUN_SHARE * total)

    def test_random_room_640x480(self):
        self.check_scene("random", (640, 480))

    def test_random_room_1600x1200(self):
        self.check_scene("random", (1600, 1200))

    def test_lines_and_text_640x480(self):
        self.check_scene("lines", (640, 480))

    def test_lines_and_text_1600x1200(self):
        self.check_scene("lines", (1600, 1200))

    def test_antialias_draws_lamp_by_lamp(self):
        smooth = dict(extra=["AntiAlias on"], poses=AA_POSES)
        fast, slow = self.run_both("random", (640, 480), **smooth)
        plain = lamps.run_scene(self.xs, self.dir, "random", (640, 480), False, poses=AA_POSES)
        for (pose, texture), (a, _, _), (b, _, _), (c, _, _) in zip(lamps.steps(AA_POSES), fast, slow, plain):
            with self.subTest(pose=pose, texture=texture):
                self.assertTrue(a.data == b.data, "AntiAlias on does not draw lamp by lamp")
                if pose == "start":
                    # Without AntiAlias the ties on the lamp borders fall differently.
                    self.assertNotEqual(lamps.differences(a, c), [])


if __name__ == "__main__":
    unittest.main()

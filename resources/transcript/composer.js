// Run by the app when the composer's height changes.
(function (height) {
  try {
    document.getElementById("timeline").style.setProperty("--composer", height + "px");
    return { ok: true };
  } catch (e) {
    return { ok: false };
  }
})

import {Main} from './stand_ins.js';
export const wm = Main.wm;
export const activateWindow = Main.activateWindow;

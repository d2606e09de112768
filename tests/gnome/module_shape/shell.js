import {Shell} from './stand_ins.js';
export default Shell;
